#pragma once

class CUpdaterApp;

// A run that shows windows (every mode but the silent one): the toolkit, its
// loop and message boxes set up, then InitInstance; the answer is the
// program's exit code. Built without windows, or without a display, the run
// ends with a word on standard error.
int RunWithWindows(CUpdaterApp& app, int& argc, char** argv);
