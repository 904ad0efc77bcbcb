// The game executable. Only the game's log goes to stdout; everything the program itself says goes to stderr.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "game/gameComponents.h"
#include "platform/backend/headless/headlessFrontend.h"
#include "platform/backend/sdl/windowRunner.h"
#include "platform/log/log.h"
#include "platform/os/osServices.h"
#include "platform/prefs/dataFolder.h"
#include "platform/run/gameRunner.h"
#include "platform/scene/assets.h"
#include "platform/settings/settings.h"

namespace {

// Turns the command line into run options and hands them to one of three runners: headless,
// offscreen screenshot or window. The parse helpers accept a value only when the whole text is
// valid, and parseCommandLine gathers the results in a CommandLine or returns an error text. main
// then fills in the assets root and preference path that were not given, attaches the log, loads
// the settings and starts the chosen run, whose result becomes the exit code. The order matters:
// the settings are loaded from the assets root, so that has to be settled first.
constexpr int largestScreenSide = 16384;
// The usage text quotes this default, so change both together.
constexpr double defaultScreenshotSeconds = 1;

constexpr std::string_view usage =
    "usage: crownmarch [--headless] [--scene NAME | --scene-file PATH] [--seconds S] [--seed N]\n"
    "                  [--input FILE] [--bot] [--report FILE] [--prefs PATH | --memory-prefs]\n"
    "                  [--assets DIR] [--window WxH] [--screenshot FILE.png] [--touch]\n"
    "                  [--online [--pace F]]\n"
    "The game opens a window unless --headless is given; --screenshot draws offscreen (no display needed)\n"
    "for --seconds game seconds (default 1) and writes the last frame. --touch plays as on a phone: the\n"
    "phone controls are shown and the mouse is one finger. --online lets a headless or screenshot run meet other\n"
    "devices through the room server of the settings, its frames following the wall clock F times as fast (default "
    "1).\n";

// `options` is what the runners receive; the other fields stay in main, which uses them to pick
// the run and its length.
struct CommandLine {
    crown::RunOptions options;
    bool headless = false;
    bool help = false;
    bool secondsGiven = false;
    std::string screenshotPath;
};

// from_chars also reads "inf" and "nan", hence the isfinite test. The end test refuses trailing
// text such as "5s". `out` may already be overwritten when this returns false.
bool parseSeconds(std::string_view text, double& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out) && out >= 0;
}

// from_chars takes no minus sign for an unsigned type, so "-1" fails, and a number too big for 64
// bits is reported through `ec`.
bool parseSeed(std::string_view text, uint64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

bool parseSide(std::string_view text, int& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size() && out > 0 &&
           out <= largestScreenSide;
}

// Splits at the first 'x': "1280x720" gives 1280 and 720, while "1280x720x2" fails because "720x2"
// is not a whole number. A bad height leaves the new width in `out`.
bool parseWindow(std::string_view text, crown::Screen& out) {
    size_t x = text.find('x');
    return x != std::string_view::npos && parseSide(text.substr(0, x), out.width) &&
           parseSide(text.substr(x + 1), out.height);
}

// Fills `line`; returns an error message, empty when the arguments are good.
std::string parseCommandLine(const std::vector<std::string>& args, CommandLine& line) {
    auto& o = line.options;
    bool usedPrefsFile = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Moves `i` past the value, so the loop does not read it as an option. `arg` still refers
        // to the option itself, which the tests and messages below rely on.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string text;
        if (arg == "--headless") {
            line.headless = true;
        } else if (arg == "--bot") {
            o.bot = true;
        } else if (arg == "--touch") {
            o.touch = true;
        } else if (arg == "--online") {
            o.online = true;
        } else if (arg == "--memory-prefs") {
            o.memoryPrefs = true;
        } else if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (arg == "--scene" || arg == "--scene-file" || arg == "--input" || arg == "--report" ||
                   arg == "--prefs" || arg == "--assets" || arg == "--seconds" || arg == "--seed" ||
                   arg == "--window" || arg == "--screenshot" || arg == "--pace") {
            // An empty value is refused too, so an empty string in the options can later mean "not
            // given".
            if (!value(text) || text.empty()) return arg + " needs a value";
            if (arg == "--scene") o.sceneName = text;
            if (arg == "--scene-file") o.sceneFile = text;
            if (arg == "--input") o.inputPath = text;
            if (arg == "--report") o.reportPath = text;
            if (arg == "--assets") o.assetsRoot = text;
            if (arg == "--screenshot") line.screenshotPath = text;
            // Kept as a flag because 0 is a valid length, so the number alone cannot tell whether
            // it was asked for.
            if (arg == "--seconds") line.secondsGiven = true;
            if (arg == "--prefs") {
                o.prefsPath = text;
                o.prefsPathNamed = true;
                usedPrefsFile = true;
            }
            if (arg == "--seconds" && !parseSeconds(text, o.seconds))
                return "--seconds needs a number of game seconds, 0 or more (got \"" + text + "\")";
            // parseSeconds lets 0 through, which a pace may not be.
            if (arg == "--pace" && (!parseSeconds(text, o.pace) || o.pace <= 0))
                return "--pace needs a number above 0 (got \"" + text + "\")";
            if (arg == "--seed" && !parseSeed(text, o.seed))
                return "--seed needs a whole number from 0 to 18446744073709551615 (got \"" + text + "\")";
            if (arg == "--window" && !parseWindow(text, o.screen))
                return "--window needs WIDTHxHEIGHT in pixels, each from 1 to " + std::to_string(largestScreenSide) +
                       " (got \"" + text + "\")";
        } else {
            return "unknown argument \"" + arg + "\"";
        }
    }
    // Conflicts are checked after the loop, so the order of the arguments does not matter.
    if (!o.sceneName.empty() && !o.sceneFile.empty()) return "--scene and --scene-file cannot be used together";
    if (usedPrefsFile && o.memoryPrefs) return "--prefs and --memory-prefs cannot be used together";
    if (o.online && !line.headless && line.screenshotPath.empty())
        return "--online is for --headless and --screenshot runs (a window always plays online)";
    if (line.headless && !line.screenshotPath.empty())
        return "--screenshot draws a frame and cannot be used with --headless";
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    crown::registerGameComponents();

    CommandLine line;
#ifdef __ANDROID__
    line.options.touch = true;  // a phone has no mouse
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    // Errors come before help: "--help --bogus" prints the error and fails.
    if (std::string error = parseCommandLine(args, line); !error.empty()) {
        std::cerr << "crownmarch: " << error << "\n" << usage;
        return crown::exitLoadError;
    }
    if (line.help) {
        std::cerr << usage;
        return crown::exitNormal;
    }
    crown::RunOptions& options = line.options;
    if (options.assetsRoot.empty()) options.assetsRoot = crown::Assets::locateDefaultRoot(argc > 0 ? argv[0] : nullptr);
    // Leaves prefsPathNamed alone, so a default path can be told from one given with --prefs.
    if (!options.memoryPrefs && options.prefsPath.empty()) options.prefsPath = crown::defaultPreferencePath();

    // Line by line even into a pipe or a file: whoever follows the log sees each line as it happens, and a
    // game that is killed has written every line it logged.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // setvbuf must precede any other use of stdout, so the log is attached only after it.
    crown::Log::addStdout();
    crown::Settings::loadAtStartUp(options.assetsRoot);
    // Runs with no player in front of them record what the game asks of the system instead of doing it.
    crown::RecordingOsServices recordedOs;
    // The services are a local of main and so outlive the run started below. A window run keeps
    // the default ones.
    if (line.headless || !line.screenshotPath.empty()) crown::setDefaultOsServices(&recordedOs);
    if (line.headless) return crown::runHeadless(options);
    if (!line.screenshotPath.empty()) {
        // An explicit "--seconds 0" is kept.
        if (!line.secondsGiven) options.seconds = defaultScreenshotSeconds;
        return crown::runScreenshot(options, line.screenshotPath);
    }
    // A window plays until it is closed unless a length was asked for.
    if (!line.secondsGiven) options.seconds = std::numeric_limits<double>::infinity();
    return crown::runWindow(options);
}
