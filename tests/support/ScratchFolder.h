// A fresh folder under /tmp for the length of a test, made the current folder
// while it lives (the engine's logs land in the current folder), and the reading
// of the UTF-16LE text files the engine writes there.
#pragma once

#include <string>

namespace qmx
{
namespace test
{

class ScratchFolder
{
public:
    // `prefix` names the folder, as "/tmp/" prefix "XXXXXX"; ok() tells whether it
    // was made and entered.
    explicit ScratchFolder(const char* prefix);
    // Back to the former current folder; the folder and its files are removed.
    ~ScratchFolder();

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool ok() const { return mEntered; }
    const std::string& get_Path() const { return mPath; }
    // The name of a file of the folder that starts with `prefix`; empty when none.
    std::string FindFile(const char* prefix) const;
    // The bytes of the folder's file `name`; empty when it cannot be read.
    std::string ReadFile(const char* name) const;
    // Makes the folder's file `name` hold exactly `bytes`.
    void WriteFile(const char* name, const std::string& bytes) const;

private:
    std::string mPath;
    std::string mPrevious;
    bool mEntered = false;
};

// The text of a UTF-16LE file after its byte-order mark, one char per unit (the
// low byte); empty when the file cannot be read.
std::string ReadUtf16TextFile(const std::string& path);

} // namespace test
} // namespace qmx
