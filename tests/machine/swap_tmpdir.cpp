// SPDX-License-Identifier: Apache-2.0
// The second user of a shared lab PC, in the emulated PC: run as the owner of the folder that a
// root JVM takes as java.io.tmpdir, it waits with inotify for the loader's fresh tavlin-* folder,
// renames it away and puts a folder of its own in its place, and then puts its own library
// where the loader will load the copy by path. Prints what it did; exits once it has swapped, or
// after the seconds given with nothing to swap.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Copies the planted library to a hidden name in the folder, to be renamed into place at once.
bool stage(const std::string& from, const std::string& to)
{
    FILE* in = std::fopen(from.c_str(), "rb");
    FILE* out = in ? std::fopen(to.c_str(), "wb") : nullptr;
    bool ok = in && out;
    char buffer[8192];
    for (size_t n; ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) ok = std::fwrite(buffer, 1, n, out) == n;
    if (in) std::fclose(in);
    if (out && std::fclose(out) != 0) ok = false;
    return ok && chmod(to.c_str(), 0755) == 0;
}

// Waits up to ms for an event on fd; returns the name of the first IN_CREATE or IN_MOVED_TO, or "".
std::string next_name(int fd, int ms)
{
    alignas(struct inotify_event) char buffer[4096];
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return "";
    ssize_t n = read(fd, buffer, sizeof buffer);
    for (char* at = buffer; n > 0 && at < buffer + n;) {
        auto* e = reinterpret_cast<struct inotify_event*>(at);
        if (e->len > 0 && (e->mask & (IN_CREATE | IN_MOVED_TO))) return e->name;
        at += sizeof(struct inotify_event) + e->len;
    }
    return "";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: tavlin_swap_tmpdir TMPDIR PLANTED-LIBRARY READY-FILE SECONDS\n");
        return 2;
    }
    std::string tmp = argv[1], planted = argv[2], ready = argv[3];
    int seconds = std::atoi(argv[4]);
    std::string decoy = tmp + "/.decoy", staged = tmp + "/.staged.so", away = tmp + "/.away";
    if (mkdir(decoy.c_str(), 0777) != 0 || chmod(decoy.c_str(), 0777) != 0 || !stage(planted, staged)) {
        std::perror("tavlin_swap_tmpdir: cannot prepare its folder");
        return 1;
    }
    int top = inotify_init1(IN_CLOEXEC), inside = inotify_init1(IN_CLOEXEC);
    // The decoy is watched before it moves: the watch follows the folder, not its name.
    if (top < 0 || inside < 0 || inotify_add_watch(top, tmp.c_str(), IN_CREATE) < 0
        || inotify_add_watch(inside, decoy.c_str(), IN_CREATE) < 0) {
        std::perror("tavlin_swap_tmpdir: inotify");
        return 1;
    }
    if (FILE* f = std::fopen(ready.c_str(), "w")) std::fclose(f);
    std::string name;
    for (int waited = 0; waited < seconds * 10 && name.rfind("tavlin-", 0) != 0; waited++) name = next_name(top, 100);
    if (name.rfind("tavlin-", 0) != 0) {
        std::printf("swapper: no tavlin-* folder appeared in %s\n", tmp.c_str());
        return 0;
    }
    std::string fresh = tmp + "/" + name;
    if (rename(fresh.c_str(), away.c_str()) != 0 || rename(decoy.c_str(), fresh.c_str()) != 0) {
        std::printf("swapper: could not swap %s: %s\n", fresh.c_str(), std::strerror(errno));
        return 0;
    }
    // The loader makes its file in the folder it now names, ours: replace it as soon as it is
    // there, while the loader still writes to the file it opened. Where it made the file before
    // the swap, ours goes in at once, for it to load by path.
    std::string lib = fresh + "/libtavlin.so";
    std::string made = next_name(inside, 2000);
    bool swapped = rename(staged.c_str(), lib.c_str()) == 0;
    std::printf("swapper: %s swapped for a folder of user %d; %s %s\n", fresh.c_str(), static_cast<int>(getuid()),
        swapped ? "planted its library" : "could not plant its library", made.empty() ? "after waiting" : "over the loader's copy");
    return 0;
}
