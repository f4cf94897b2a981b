// The file system the command's window saves through: this machine's files, and one name the save
// dialog is answered with, which writes where the options say (a file, standard output, or bytes
// kept for a diff).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace vantrel::cli {

class OutputFiles : public platform::FileSystem {
public:
    // Takes bytes of the saved text; false with the reason when they could not be written.
    using Sink = std::function<bool(std::string_view bytes, std::string& reason)>;

    // The name the save dialog returns: it holds a control byte, so no FILE or folder given to the
    // command is ever called so (those are refused).
    static constexpr const char* kSaveName = "\x01save.ini";

    explicit OutputFiles(platform::FileSystem& files);

    // The next saves of kSaveName replace the file at `path`, through the save's usual steps there.
    void saveTo(const std::string& path);
    // The next saves of kSaveName hand their bytes to `sink` as they are made; nothing is on a disk.
    void streamTo(Sink sink);

    platform::PathFacts facts(const std::string& path) override;
    std::unique_ptr<platform::OpenFile> open(const std::string& path, platform::FileAccess access,
                                             platform::FileShare share, platform::FileCreation creation,
                                             platform::FileError& error) override;
    platform::FileError moveReplacing(const std::string& from, const std::string& to) override;
    platform::FileError replaceKeeping(const std::string& replacement, const std::string& replaced) override;
    platform::FileError setAttributes(const std::string& path, const platform::PathFacts& like) override;
    platform::FileError remove(const std::string& path) override;
    bool linkToNothing(const std::string& path, std::string& target) override;
    void saveStarts() override { files_.saveStarts(); }
    bool stopAsked() override { return files_.stopAsked(); }
    void saveEnds() override { files_.saveEnds(); }
    std::vector<std::string> systemFolders() override { return files_.systemFolders(); }
    std::string reasonFor(platform::FileErrorKind kind) override { return files_.reasonFor(kind); }
    void pause(int milliseconds) override { files_.pause(milliseconds); }

private:
    // Which of the save's names `path` is: -1 none (a file of this machine), 0 kSaveName itself,
    // k > 0 the (k-1)-th name the save takes beside it.
    int saveNameIndex(const std::string& path) const;
    // Where a name of the save lies on this machine when the save goes to a file.
    std::string onDisk(const std::string& path) const;

    platform::FileSystem& files_;
    std::vector<std::string> names_, destinations_;  // kSaveName and its names beside; the same for the file
    Sink sink_;                                      // set: the save goes there, not to a file
};

}  // namespace vantrel::cli
