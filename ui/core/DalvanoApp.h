#pragma once
#include <string>
#include <vector>

// The program's command line and the flags it leaves for the whole run; the
// main dialog and the single-instance step read and change them.
class CDalvanoApp
{
  public:
    // The stamp of a signature: "dd.mm.yyyy hh:mm:ss", local time.
    static constexpr size_t kStampLength = 19;
    // How far a signature's stamp may lie from now, either way.
    static constexpr int kSignatureSlackSeconds = 60;

    // 1 when the arguments (without the program name) are acceptable; else 0
    // with the first error's text in GetError().
    int ParseOptions(const std::vector<std::string>& args);
    // 1 for a stamp within a minute of now followed by its MD5 text.
    int CheckSignature(const std::string& text) const;
    // 32 upper-case hex digits of the MD5 of the text's bytes.
    static std::string Md5Hex(const std::string& text);
    // The signature a caller gives for the stamp of `date` (days since 30.12.1899).
    static std::string MakeSignature(double date);
    // Whether the argument is the dial-up library's start argument.
    static bool IsAfterDllArgument(const std::string& arg);

    bool IsConnect() const { return m_bConnect != 0; }
    void SetConnect(bool on) { m_bConnect = on ? 1 : 0; }
    bool IsCut() const { return m_bCut != 0; }
    bool IsBtx() const { return m_bBtx != 0; }
    void SetBtx(bool on) { m_bBtx = on ? 1 : 0; }
    bool IsExit() const { return m_bExit != 0; }
    void SetExit(bool on) { m_bExit = on ? 1 : 0; }
    bool IsMinimized() const { return m_bMinimized != 0; }
    const std::string& GetRasEntryName() const { return m_strRasEntry; }
    void SetRasEntryName(const std::string& name) { m_strRasEntry = name; }
    const std::string& GetError() const { return m_strError; }
    // The first argument that is no option nor an option's value ("" when none).
    const std::string& GetFirstPlainArgument() const { return m_strFirstPlain; }
    // A run driven by a command line: results go to "status.etc".
    bool IsCommandDriven() const { return m_bConnect != 0 || m_bBtx != 0; }

  private:
    int Fail(const std::string& error);

    int m_bConnect = 0;
    int m_bCut = 0;
    int m_bBtx = 0;
    int m_bExit = 0;
    int m_bMinimized = 0;
    std::string m_strRasEntry;
    std::string m_strError;
    std::string m_strFirstPlain;
};
