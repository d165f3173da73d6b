#pragma once
class wxWindow;

// Lays out the page of a wizard's step by its template number (111, 5520,
// 148, 106, 149, 5534 to 5538) on its panel, each control with its number:
// the side picture, the page's controls, and the two lines under them.
void BuildWzdPage(int templateId, wxWindow* panel);
