// exchange_dirs A B SECONDS: exchanges the entries A and B (renameat2 with
// RENAME_EXCHANGE) over and over, as fast as it can, until SECONDS have
// passed or SIGTERM or SIGINT arrives; then prints how many exchanges
// succeeded and how many were refused. The tests run it as another user to
// put a directory of that user's in the place of the user's own between a
// check and a start.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

volatile std::sig_atomic_t stop_requested = 0;

void request_stop(int) { stop_requested = 1; }

bool exchange(const char* a, const char* b)
{
    return ::syscall(SYS_renameat2, AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: exchange_dirs A B SECONDS\n");
        return 2;
    }
    std::signal(SIGTERM, request_stop);
    std::signal(SIGINT, request_stop);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
    unsigned long done = 0;
    unsigned long refused = 0;
    while (stop_requested == 0) {
        for (int k = 0; k < 256 && stop_requested == 0; ++k) {
            if (exchange(argv[1], argv[2]))
                ++done;
            else
                ++refused;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
    }
    // An even number of exchanges leaves both entries where they were.
    if (done % 2 != 0 && exchange(argv[1], argv[2])) ++done;
    std::printf("%lu exchanged, %lu refused\n", done, refused);
    return 0;
}
