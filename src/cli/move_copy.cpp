// A file copied by the kernel (copy_file_range, else read and write), its mode and times kept.
#include "cli/move_copy.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>
#endif

namespace vantrel::cli {

namespace fs = std::filesystem;

#ifdef _WIN32

void copyFileKeepingTime(const fs::path& from, const fs::path& to, std::error_code& ec) {
    if (fs::copy_file(from, to, ec) && !ec) fs::last_write_time(to, fs::last_write_time(from, ec), ec);
}

#else

namespace {

// The bytes from in to out; false with errno set when a read or a write fails (ENOSPC: the disk is full).
bool copyBytes(int in, int out, off_t size) {
    for (off_t left = size; left > 0;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
        if (n > 0) {
            left -= n;
            continue;
        }
        if (n == 0) break;  // the file ended early (it shrank): what is there is copied by read below
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) break;
        return false;
    }
    // Whatever copy_file_range left (another file system, a file that grew): plain reads and writes.
    std::vector<char> block(std::size_t{1} << 16);
    for (;;) {
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = ::write(out, block.data() + put, static_cast<size_t>(got - put));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            put += n;
        }
    }
}

}  // namespace

void copyFileKeepingTime(const fs::path& from, const fs::path& to, std::error_code& ec) {
    ec.clear();
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return ec.assign(errno, std::generic_category());
    struct stat st {};
    int out = -1;
    bool ok = ::fstat(in, &st) == 0 &&
              (out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777)) >= 0 &&
              copyBytes(in, out, st.st_size) && ::fchmod(out, st.st_mode & 07777) == 0;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ok = ok && ::futimens(out, times) == 0;
    if (!ok) ec.assign(errno, std::generic_category());
    if (out >= 0 && ::close(out) != 0 && ok) ec.assign(errno, std::generic_category());
    ::close(in);
}

#endif

}  // namespace vantrel::cli
