#pragma once
// The phone's services through the Java side of the app: the share sheet, the browser, finishing the activity.
#ifdef __ANDROID__
#include <jni.h>

#include "platform/os/osServices.h"

namespace crown {

class AndroidOsServices final : public OsServices {
public:
    // `vm` and the current activity come from the phone build's start-up; the activity is kept as a global
    // reference for as long as this object lives.
    AndroidOsServices(JavaVM* vm, jobject activity);
    ~AndroidOsServices() override;
    AndroidOsServices(const AndroidOsServices&) = delete;
    AndroidOsServices& operator=(const AndroidOsServices&) = delete;

    // An intent of action send, type "text/plain", with the subject and text extras, wrapped in a chooser.
    void shareText(std::string_view subject, std::string_view text, std::string_view chooserTitle) override;
    // Window flags may only change on the UI thread, so the game's activity offers keepScreenOn(boolean), which
    // posts the change there.
    void keepScreenAwake(bool awake) override;

private:
    bool openWebAddress(const std::string& address) override;
    void endApp() override;
    // The calling thread's environment, attaching the thread when needed; null when the VM refuses.
    JNIEnv* environment() const;

    JavaVM* vm;
    jobject activity;
};

}  // namespace crown
#endif
