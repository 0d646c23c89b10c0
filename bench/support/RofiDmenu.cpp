/*
 * Measures how long rofi takes to draw after a key: the lines go to a temporary file that becomes
 * the child's standard input, synthetic keys go in through XTestInput, and a DamageProbe times the
 * drawing that follows. The helpers turn text into the keysyms that this loop taps. Setup steps
 * return an empty result on failure, and the temporary file is removed on each way out once it
 * exists. The child is reaped before the samples are returned.
 */
#include "bench/support/RofiDmenu.h"

#include "bench/support/DamageProbe.h"
#include "bench/support/XTestInput.h"

#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace bench {

xcb_keysym_t keysymFor(char c)
{
    // Keysyms of these characters equal their ASCII codes, so 'a' (0x61) is already XK_a. Capitals
    // fall through to 0, since they would need Shift.
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return xcb_keysym_t(c);
    }
    switch (c) {
    case '-':
        return XK_minus;
    case ' ':
        return XK_space;
    case '.':
        return XK_period;
    default:
        return 0;
    }
}

std::vector<xcb_keysym_t> typed(const std::string &text)
{
    std::vector<xcb_keysym_t> keys;
    for (const char c : text) {
        keys.push_back(keysymFor(c));
    }
    return keys;
}

// Erasing relies on one key per byte of text: "ab" gives a, b, BackSpace, BackSpace.
std::vector<xcb_keysym_t> typedThenErased(const std::string &text)
{
    std::vector<xcb_keysym_t> keys = typed(text);
    keys.insert(keys.end(), text.size(), XK_BackSpace);
    return keys;
}

std::vector<double> rofiKeystrokeMs(const std::vector<std::string> &lines,
    const std::vector<xcb_keysym_t> &keys, int rounds, const std::vector<std::string> &extraArgs)
{
    char path[] = "/tmp/tavrin-rofi-lines-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        return {};
    }
    std::string all;
    for (const std::string &line : lines) {
        all += line;
        all += '\n';
    }
    // A short write counts as failure, or rofi would filter fewer lines than asked for.
    const bool written = write(fd, all.data(), all.size()) == ssize_t(all.size());
    close(fd);
    if (!written) {
        unlink(path);
        return {};
    }

    DamageProbe probe;
    XTestInput input;
    if (!probe.ok() || !input.ok()) {
        unlink(path);
        return {};
    }
    // The watch starts before the spawn so that the new window cannot appear unnoticed.
    probe.watchNewWindow({.wmClass = "rofi"});
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, path, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args {"rofi", "-dmenu"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // These pointers lead into the strings of args, which must not change until the spawn is done.
    std::vector<char *> argv;
    for (std::string &arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "rofi", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    std::vector<double> samples;
    if (spawned != 0) {
        std::fprintf(stderr, "rofi cannot start\n");
        unlink(path);
        return samples;
    }
    if (probe.waitForWindow(10000)) {
        probe.mark(probe.windowFoundAt().value_or(DamageProbe::Clock::now()));
        // Its first pictures (and the list read in full) come to rest before the first key.
        probe.waitForSettled(300, 10000);
        for (int round = 0; round < rounds; ++round) {
            for (const xcb_keysym_t key : keys) {
                probe.mark(input.tap(key));
                // A key with no drawing within 2 s adds no sample, so there can be fewer samples
                // than keys times rounds.
                if (const std::optional<double> ms = probe.waitMsFromMark(2000)) {
                    samples.push_back(*ms);
                }
                // Whatever else the key redraws is over before the next one.
                probe.waitForSettled(30, 1000);
            }
        }
        input.tap(XK_Escape);
    } else {
        std::fprintf(stderr, "rofi's window never showed\n");
    }
    int status = 0;
    // Gives rofi up to 50 × 100 ms = 5 s to leave after Escape. If it was reaped here, the next
    // waitpid returns -1 and not 0, so no signal goes to a pid that is no longer ours.
    for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
        usleep(100'000);
    }
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
    }
    unlink(path);
    return samples;
}

} // namespace bench
