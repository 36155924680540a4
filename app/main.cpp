/*
 * Parses the command line and picks how to run. A bad command line returns 2 and help returns 0; a
 * window is tried unless headless or a screenshot was asked for, and RunHeadless takes what
 * remains.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/desktop_host.h"
#include "app/headless.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const graze::app::ParseResult parsed = graze::app::ParseCommandLine(args);
    if (!parsed.options) {
        std::fprintf(stderr, "graze: %s\n%s", parsed.error.c_str(), graze::app::Usage().c_str());
        return 2;
    }
    const graze::app::Options& options = *parsed.options;
    if (options.help) {
        std::fputs(graze::app::Usage().c_str(), stdout);
        return 0;
    }
    if (!options.headless && options.screenshotFile.empty()) {
        const int status = graze::app::RunDesktop(options);
        // A negative status is no exit code: it means no window could be opened, so control falls
        // through.
        if (status >= 0) return status;
        std::fprintf(stderr, "graze: no display to open a window on; running headless instead\n");
    }
    const graze::app::RunResult result = graze::app::RunHeadless(options);
    if (!result.error.empty()) std::fprintf(stderr, "graze: %s\n", result.error.c_str());
    return result.exitCode;
}
