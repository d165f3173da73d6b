#pragma once
#include "platform/loop/Prompter.h"

#include <cstdio>

// The questions of a run without windows, on the terminal: the caption and
// the text go out, and a question with a choice reads the answer as a line
// ("j" or "ja" for Yes, "n" or "nein" for No, "o" for OK, "a" for Cancel,
// "w" for Retry, in any case). A box with the one button OK only informs.
// No answer (the input ended, or three lines that answer nothing) is None,
// which every caller takes for "no".
class CConsolePrompter : public platform::Prompter
{
  public:
    CConsolePrompter(std::FILE* in, std::FILE* out) : m_in(in), m_out(out) {}

    platform::PromptAnswer Ask(const platform::PromptRequest& request) override;

  private:
    std::FILE* m_in;
    std::FILE* m_out;
};
