// The game folder read through std::filesystem (the one file of the check that does), until the
// platform layer lists folders itself.
#include "cli/disk_tree.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <system_error>

namespace vantrel::cli {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kLargestFile = 64u << 20;  // no definition or script comes near it

game::EntryType typeOf(const fs::file_status& st) {
    if (fs::is_regular_file(st)) return game::EntryType::File;
    if (fs::is_directory(st)) return game::EntryType::Folder;
    return game::EntryType::Other;
}

}  // namespace

bool DiskTree::list(const std::string& folder, std::vector<game::TreeEntry>& entries, std::string& reason) {
    entries.clear();
    std::error_code ec;
    fs::directory_iterator d(at(folder), ec), end;
    for (; !ec && d != end; d.increment(ec)) {
        game::TreeEntry e;
        e.name = d->path().filename().string();
        std::error_code sec;
        const bool link = d->is_symlink(sec);
        e.type = typeOf(link ? fs::status(d->path(), sec) : d->symlink_status(sec));
        if (sec) e.type = game::EntryType::Other;
        entries.push_back(std::move(e));
    }
    if (ec) return reason = ec.message(), false;
    return true;
}

std::uint64_t DiskTree::identity(const std::string& folder) {
    // The folder's real path: a link back up leads to one walked before.
    std::error_code ec;
    const fs::path real = fs::canonical(at(folder), ec);
    return ec ? 0 : std::hash<std::string>{}(real.string()) | 1;
}

game::EntryType DiskTree::type(const std::string& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(at(path), ec);
    return ec ? game::EntryType::Other : typeOf(st);
}

game::ReadResult DiskTree::read(const std::string& path) {
    game::ReadResult r;
    r.status = game::ReadResult::Status::Unreadable;
    const fs::path p = at(path);
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    if (st.type() == fs::file_type::not_found) {
        std::error_code lec;
        if (fs::is_symlink(fs::symlink_status(p, lec))) return r.reason = "a link to nothing", r;
        r.status = game::ReadResult::Status::Missing;
        return r;
    }
    if (ec) return r.reason = ec.message(), r;
    if (!fs::is_regular_file(st)) return r.reason = "not a regular file (a device, a pipe or a socket)", r;
    errno = 0;
#ifdef _WIN32
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(_wfopen(p.c_str(), L"rb"), &std::fclose);
#else
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(p.c_str(), "rb"), &std::fclose);
#endif
    if (!in) return r.reason = std::string("cannot open it") + (errno ? ": " + std::string(std::strerror(errno)) : ""), r;
    try {
        const std::uintmax_t told = fs::file_size(p, ec);
        if (!ec && told > kLargestFile) return r.reason = "too large for a definition (more than 64 MiB)", r;
        r.bytes.resize(ec ? 1 << 16 : static_cast<std::size_t>(told) + 1);
        std::size_t size = 0;
        for (;;) {
            if (size == r.bytes.size()) {
                if (size > kLargestFile) return r.reason = "too large for a definition (more than 64 MiB)", r;
                r.bytes.resize(size * 2);
            }
            const std::size_t got = std::fread(r.bytes.data() + size, 1, r.bytes.size() - size, in.get());
            size += got;
            if (got == 0) break;
        }
        if (std::ferror(in.get())) return r.reason = "a read failed", r;
        r.bytes.resize(size);
    } catch (const std::bad_alloc&) {
        r.bytes = std::string();
        r.status = game::ReadResult::Status::OutOfMemory;
        return r;
    }
    r.status = game::ReadResult::Status::Ok;
    return r;
}

bool inGameFolder(const fs::path& game, const fs::path& p, std::string& rel) {
    std::error_code ec;
    const fs::path g = fs::absolute(game, ec).lexically_normal(), a = fs::absolute(p, ec).lexically_normal();
    fs::path r = a.lexically_relative(g);
    if (r.empty()) return false;
    std::string s = r.generic_string();
    if (s == "." ) s.clear();
    if (s == ".." || s.rfind("../", 0) == 0) return false;
    while (!s.empty() && s.back() == '/') s.pop_back();
    rel = s;
    return true;
}

}  // namespace vantrel::cli
