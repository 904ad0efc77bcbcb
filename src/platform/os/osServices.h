#pragma once
// What the game asks of the operating system: open a web page, share a text, quit, keep the screen on. The
// desktop build asks the desktop (no shell is ever involved); the phone build has its own implementation;
// headless runs and tests record what was asked.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace crown {

// Only http and https addresses with a host go to the system: anything else (file:, javascript:, a bare
// path) could make the opener start a local program.
bool isWebAddress(std::string_view address);

class OsServices {
public:
    virtual ~OsServices() = default;

    // Opens `address` in the user's browser. Refuses anything but an http or https address with a log line;
    // false then, or when the system could not be asked.
    bool openUrl(std::string_view address);
    // Offers a text to other apps: the phone's share sheet titled `chooserTitle`; the clipboard and a notice on
    // the desktop.
    virtual void shareText(std::string_view subject, std::string_view text, std::string_view chooserTitle) = 0;
    // Asks the app to end (with a log line); the runner stops after the current frame.
    void quit();
    bool quitRequested() const { return quitAsked; }
    virtual void keepScreenAwake(bool awake) = 0;

    // The last short message for the player ("Copied to the clipboard"), for the window to draw; empty when
    // none. `noticeCount` grows with every notice, so a repeated text still reads as new.
    const std::string& lastNotice() const { return notice; }
    uint64_t noticeCount() const { return notices; }

protected:
    // Called with an address that passed isWebAddress.
    virtual bool openWebAddress(const std::string& address) = 0;
    // What the platform does on top of raising the flag, when it can end the app itself.
    virtual void endApp() {}
    // Logs the text and keeps it as the notice to show.
    void showNotice(std::string text);

private:
    bool quitAsked = false;
    std::string notice;
    uint64_t notices = 0;
};

// Starts programs without a shell: the arguments reach the program exactly as given.
class ProcessSpawner {
public:
    virtual ~ProcessSpawner() = default;
    // Starts argv[0], looked up on PATH, with exactly `argv` as its arguments; `input` is written to its
    // standard input, which is closed after it. False with `error` when the program could not be started.
    virtual bool spawn(const std::vector<std::string>& argv, std::string_view input, std::string& error) = 0;
    // Whether an executable named `program` is on PATH.
    virtual bool hasProgram(std::string_view program) const = 0;
};

// posix_spawnp; children that have ended are reaped on the next spawn, so none lingers for long.
class SystemProcessSpawner final : public ProcessSpawner {
public:
    ~SystemProcessSpawner() override;
    bool spawn(const std::vector<std::string>& argv, std::string_view input, std::string& error) override;
    bool hasProgram(std::string_view program) const override;

private:
    void reapEnded();
    std::vector<pid_t> children;
};

// The desktop: xdg-open for web pages, the clipboard for sharing.
class DesktopOsServices final : public OsServices {
public:
    DesktopOsServices();  // spawns through the system
    explicit DesktopOsServices(ProcessSpawner& spawner);

    // The window backend's clipboard, when there is a window. It returns false when it could not take the text;
    // sharing then tries wl-copy (Wayland) or xclip (X11).
    void setClipboardWriter(std::function<bool(std::string_view text)> writer) { clipboard = std::move(writer); }

    void shareText(std::string_view subject, std::string_view text, std::string_view chooserTitle) override;
    // The desktop has no sleep to hold off while a game window is in front.
    void keepScreenAwake(bool) override {}

private:
    bool openWebAddress(const std::string& address) override;
    bool copyWithTool(std::string_view text);

    SystemProcessSpawner ownSpawner;
    ProcessSpawner& spawner;
    std::function<bool(std::string_view)> clipboard;
};

// Records every request instead of acting on it: headless runs and tests. Each request is also logged, so a
// headless run's log shows what the player would have seen happen.
class RecordingOsServices final : public OsServices {
public:
    struct Share {
        std::string subject, text, chooserTitle;
    };
    std::vector<std::string> openedAddresses;
    std::vector<Share> shares;
    int quitCount = 0;
    bool screenAwake = false;

    void shareText(std::string_view subject, std::string_view text, std::string_view chooserTitle) override;
    void keepScreenAwake(bool awake) override { screenAwake = awake; }

private:
    bool openWebAddress(const std::string& address) override;
    void endApp() override { ++quitCount; }
};

// The services a new world starts with: a desktop implementation, unless the program chose others for the
// whole run (headless runs choose a RecordingOsServices). `services` must outlive every world; null restores
// the desktop.
OsServices& defaultOsServices();
void setDefaultOsServices(OsServices* services);

}  // namespace crown
