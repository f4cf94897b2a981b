// The game folder's names as the check looks references up in them: each folder listed once, every
// name found in its exact spelling or in other letter case.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::cli::check_disk {

namespace fs = std::filesystem;

inline char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string foldedName(std::string_view s) {
    std::string f(s);
    for (char& c : f) c = folded(c);
    return f;
}

// The game folder's names, folder by folder, each folder read once.
class Disk {
public:
    explicit Disk(fs::path game) : game_(std::move(game)) {}

    enum class Found { Exact, OtherCase, None };

    // Looks the game-relative path up name by name; exact receives its spelling on disk. A value
    // asked for again (a big definition names the same few files over and over) is answered from
    // what was found the first time.
    // Safe to call from several threads at once: what it found stays where it is (the answer's text too).
    Found find(std::string_view path, const std::string*& exact) {
        const std::lock_guard<std::mutex> hold(lock_);
        key_.assign(path);
        auto it = found_.find(key_);
        if (it == found_.end()) {
            Lookup l;
            l.found = lookUp(path, l.exact);
            it = found_.emplace(key_, std::move(l)).first;
        }
        exact = &it->second.exact;
        return it->second.found;
    }

private:
    Found lookUp(std::string_view path, std::string& exact) {
        std::vector<std::string_view> names;
        for (std::size_t start = 0; start <= path.size();) {
            std::size_t end = path.find_first_of("/\\", start);
            if (end == std::string_view::npos) end = path.size();
            const std::string_view name = path.substr(start, end - start);
            if (name == "..") {
                if (names.empty()) return Found::None;  // outside the game folder
                names.pop_back();
            } else if (!name.empty() && name != ".") {
                names.push_back(name);
            }
            start = end + 1;
        }
        if (names.empty()) return Found::None;
        bool otherCase = false;
        Entry last = Entry::Other;
        exact.clear();
        std::string key;
        for (const std::string_view name : names) {
            const Folder& f = folder(exact);
            key.assign(name);
            const std::string* next = nullptr;
            if (auto e = f.names.find(key); e != f.names.end()) {
                next = &e->first, last = e->second;
            } else if (auto o = f.folded.find(foldedName(name)); o != f.folded.end()) {
                next = &o->second, last = f.names.at(o->second), otherCase = true;
            } else {
                return Found::None;
            }
            if (!exact.empty()) exact += '/';
            exact += *next;
        }
        if (last != Entry::File) return Found::None;
        return otherCase ? Found::OtherCase : Found::Exact;
    }

    // What a name in a listing is, a link followed: only a file is something a reference can name.
    enum class Entry { File, Folder, Other };
    struct Folder {
        std::unordered_map<std::string, Entry> names;
        std::unordered_map<std::string, std::string> folded;  // folded name -> a name on disk
    };
    struct Lookup {
        Found found = Found::None;
        std::string exact;
    };

    // The listing tells each name's type without a look at the name itself; only links are looked
    // through (a link to nothing, or into a loop, names no file).
    static Entry entryOf(const fs::directory_entry& d) {
        std::error_code ec;
        fs::file_status st = d.symlink_status(ec);
        if (!ec && fs::is_symlink(st)) st = fs::status(d.path(), ec);
        if (ec || !fs::exists(st)) return Entry::Other;
        return fs::is_directory(st) ? Entry::Folder : Entry::File;
    }

    const Folder& folder(const std::string& rel) {
        auto [it, fresh] = folders_.try_emplace(rel);
        if (!fresh) return it->second;
        std::error_code ec;
        // A folder that cannot be listed holds nothing that can be found.
        for (fs::directory_iterator d(rel.empty() ? game_ : game_ / rel, ec), end; !ec && d != end; d.increment(ec)) {
            const std::string name = d->path().filename().string();
            it->second.names.emplace(name, entryOf(*d));
            it->second.folded.try_emplace(foldedName(name), name);
        }
        return it->second;
    }

    fs::path game_;
    std::unordered_map<std::string, Folder> folders_;
    std::unordered_map<std::string, Lookup> found_;
    std::string key_;  // the value looked up, in room kept from one to the next
    std::mutex lock_;
};

}  // namespace vantrel::cli::check_disk
