// Only the phone build compiles this file's body; the desktop build has nothing of Android to link.
#ifdef __ANDROID__
#include "platform/os/androidOsServices.h"

#include "platform/log/log.h"

namespace crown {
namespace {

// Room for one call's local references. shareText, the busiest, makes 14: the intent class, the
// intent, the chooser, the activity's class, three constants, four strings and the three intents
// returned by setType and putExtra.
constexpr jint localReferencesPerCall = 16;
constexpr const char* intentClassName = "android/content/Intent";

// Every call below makes a handful of local references; a frame drops them all at the end of the call.
class LocalFrame {
public:
    explicit LocalFrame(JNIEnv* env) : env(env) { env->PushLocalFrame(localReferencesPerCall); }
    // Null carries no reference out to the caller's frame, so nothing made during the call may be
    // kept past it.
    ~LocalFrame() { env->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JNIEnv* env;
};

// A pending Java exception is cleared (the game goes on) and reported with what was being done.
bool failed(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck()) return false;
    // JNI allows hardly any call while an exception is pending, so it is cleared before the
    // environment is used again. Some callers run this as their last step and ignore the result,
    // just so that nothing stays pending.
    env->ExceptionClear();
    Log::write(std::string("Android: ") + what + " failed");
    return true;
}

jstring javaText(JNIEnv* env, std::string_view text) {
    return env->NewStringUTF(std::string(text).c_str());
}

// A missing field gives null and leaves Java's error pending; the caller's next failed() reports
// it.
jobject intentConstant(JNIEnv* env, jclass intentClass, const char* name) {
    jfieldID field = env->GetStaticFieldID(intentClass, name, "Ljava/lang/String;");
    return field ? env->GetStaticObjectField(intentClass, field) : nullptr;
}

void startActivity(JNIEnv* env, jobject activity, jobject intent) {
    jclass activityClass = env->GetObjectClass(activity);
    jmethodID start = env->GetMethodID(activityClass, "startActivity", "(Landroid/content/Intent;)V");
    // A missing method and an exception thrown by the call both stay pending for the caller's
    // failed(), which names the action.
    if (start) env->CallVoidMethod(activity, start, intent);
}

}  // namespace

AndroidOsServices::AndroidOsServices(JavaVM* vm, jobject currentActivity) : vm(vm), activity(nullptr) {
    // A local reference is valid only on its own thread and until the native call returns; a
    // global one has neither limit. Without an environment the activity stays null and each
    // request returns early.
    if (JNIEnv* env = environment()) activity = env->NewGlobalRef(currentActivity);
}

AndroidOsServices::~AndroidOsServices() {
    if (JNIEnv* env = environment(); env && activity) env->DeleteGlobalRef(activity);
}

JNIEnv* AndroidOsServices::environment() const {
    JNIEnv* env = nullptr;
    jint state = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    // Attaching fills env but leaves state at JNI_EDETACHED, which is why the next line accepts
    // both values. Any other state, such as an unsupported version, gives null.
    if (state == JNI_EDETACHED && vm->AttachCurrentThread(&env, nullptr) != JNI_OK) return nullptr;
    return state == JNI_OK || state == JNI_EDETACHED ? env : nullptr;
}

void AndroidOsServices::shareText(std::string_view subject, std::string_view text, std::string_view chooserTitle) {
    JNIEnv* env = environment();
    if (!env || !activity) return;
    LocalFrame frame(env);
    jclass intentClass = env->FindClass(intentClassName);
    if (failed(env, "finding the intent class")) return;
    jmethodID make = env->GetMethodID(intentClass, "<init>", "(Ljava/lang/String;)V");
    jmethodID setType = env->GetMethodID(intentClass, "setType", "(Ljava/lang/String;)Landroid/content/Intent;");
    jmethodID putExtra =
        env->GetMethodID(intentClass, "putExtra", "(Ljava/lang/String;Ljava/lang/String;)Landroid/content/Intent;");
    jmethodID createChooser = env->GetStaticMethodID(
        intentClass, "createChooser", "(Landroid/content/Intent;Ljava/lang/CharSequence;)Landroid/content/Intent;");
    if (failed(env, "finding the intent's methods")) return;

    jobject intent = env->NewObject(intentClass, make, intentConstant(env, intentClass, "ACTION_SEND"));
    // setType and putExtra change the intent in place and return the same one, so their results
    // are dropped.
    env->CallObjectMethod(intent, setType, javaText(env, "text/plain"));
    env->CallObjectMethod(intent, putExtra, intentConstant(env, intentClass, "EXTRA_SUBJECT"), javaText(env, subject));
    env->CallObjectMethod(intent, putExtra, intentConstant(env, intentClass, "EXTRA_TEXT"), javaText(env, text));
    if (failed(env, "building the share intent")) return;
    jobject chooser = env->CallStaticObjectMethod(intentClass, createChooser, intent, javaText(env, chooserTitle));
    if (failed(env, "wrapping the share intent in a chooser")) return;
    startActivity(env, activity, chooser);
    failed(env, "starting the share sheet");
}

bool AndroidOsServices::openWebAddress(const std::string& address) {
    JNIEnv* env = environment();
    if (!env || !activity) return false;
    LocalFrame frame(env);
    jclass uriClass = env->FindClass("android/net/Uri");
    jclass intentClass = env->FindClass(intentClassName);
    if (failed(env, "finding the web intent's classes")) return false;
    jmethodID parse = env->GetStaticMethodID(uriClass, "parse", "(Ljava/lang/String;)Landroid/net/Uri;");
    jmethodID make = env->GetMethodID(intentClass, "<init>", "(Ljava/lang/String;Landroid/net/Uri;)V");
    if (failed(env, "finding the web intent's methods")) return false;
    jobject uri = env->CallStaticObjectMethod(uriClass, parse, javaText(env, address));
    jobject intent = env->NewObject(intentClass, make, intentConstant(env, intentClass, "ACTION_VIEW"), uri);
    if (failed(env, "building the web intent")) return false;
    startActivity(env, activity, intent);
    // True means startActivity threw nothing. With no app to take the address it throws
    // ActivityNotFoundException, which ends here as a log line and false.
    return !failed(env, "opening the web address");
}

void AndroidOsServices::endApp() {
    JNIEnv* env = environment();
    if (!env || !activity) return;
    LocalFrame frame(env);
    jmethodID finish = env->GetMethodID(env->GetObjectClass(activity), "finish", "()V");
    if (finish) env->CallVoidMethod(activity, finish);
    // Also picks up the error left pending when the lookup of finish found nothing.
    failed(env, "finishing the activity");
}

void AndroidOsServices::keepScreenAwake(bool awake) {
    JNIEnv* env = environment();
    if (!env || !activity) return;
    LocalFrame frame(env);
    jmethodID keep = env->GetMethodID(env->GetObjectClass(activity), "keepScreenOn", "(Z)V");
    // The activity's own class has to offer this method; when it doesn't, the error is cleared and
    // logged and the screen setting stays as it was.
    if (failed(env, "finding the activity's keepScreenOn") || !keep) return;
    env->CallVoidMethod(activity, keep, static_cast<jboolean>(awake));
    failed(env, "keeping the screen on");
}

}  // namespace crown
#endif
