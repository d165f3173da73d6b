#pragma once
#include <string>

class wxWindow;

// Lets the user choose a folder of the file system.
class CFolderPicker
{
  public:
    virtual ~CFolderPicker();

    // True and m_strPath filled when the user chose an existing folder.
    bool Browse(wxWindow* owner);

    std::string m_strPath;          // the chosen folder
    std::string m_strInitialFolder; // where the browser starts; empty: the home folder
    std::string m_strTitle;         // empty: "Open"
    int m_nImage = 0;               // no system image list here: always 0
};
