// Video hook modules: loading by path, the Configure, Process and Release entries, result codes and the
// messages sent to the library's log.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdarg>

#include "FFmpeg.h"
#include "FrameHook.h"

namespace {

// Lines the library logged, as level and formatted text. CaptureLibraryLog fills it, and it is
// cleared in SetUp and before each failure case.
std::vector<std::pair<int, std::string>> GLibraryLog;

// Formats into a 1024-byte buffer, so longer messages are cut to 1023 characters.
void CaptureLibraryLog(void*, int level, const char* format, va_list arguments) {
  char text[1024];
  vsnprintf(text, sizeof text, format, arguments);
  GLibraryLog.emplace_back(level, text);
}

// True when some captured line matches both the level and the whole text, line feed included.
bool LibraryLogged(int level, const std::string& text) {
  for (const auto& line : GLibraryLog)
    if (line.first == level && line.second == text) return true;
  return false;
}

class FrameHookModule : public testing::Test {
 protected:
  // The capture callback replaces the library's log output before PrepareJob, so messages from
  // adding hooks land in GLibraryLog.
  void SetUp() override {
    ASSERT_TRUE(BindAllLibraries("", true)) << MediaLibraryError();
    av::av_log_set_callback(CaptureLibraryLog);
    GLibraryLog.clear();
    Engine.PrepareJob();
  }

  // A variable of a loaded test module.
  template <typename T>
  static T& ModuleVariable(const char* module, const char* name) {
    // RTLD_NOLOAD only finds a module that is already loaded, so this fails when the engine never
    // loaded it.
    void* handle = dlopen(module, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr) << module << " is not loaded";
    T* variable = handle ? static_cast<T*>(dlsym(handle, name)) : nullptr;
    if (handle) dlclose(handle);  // the engine's own reference keeps it loaded
    EXPECT_NE(variable, nullptr) << name;
    // When the lookup fails the caller gets a zeroed static, so the test continues past the
    // recorded failure without dereferencing null.
    static T none{};
    return variable ? *variable : none;
  }

  // Builds a null-terminated argument array pointing into the local word copies, which live until
  // AddVideoHook returns.
  static int Add(TVideoHookList*& list, std::vector<std::string> words) {
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    return AddVideoHook(list, int(words.size()), arguments.data());
  }

  TCustomFFmpeg Engine;
};

TEST_F(FrameHookModule, LoadsConfiguresProcessesAndReleases) {
  const std::string module = HOOK_COMPLETE;
  // The double space yields no empty word. Configure sees three words, the module path, "3" and
  // "extra", which the module records joined by semicolons.
  Engine.SetOption("vhook", module + "  3 extra");
  EXPECT_TRUE(Engine.FUsingVHook);
  ASSERT_NE(Engine.FVideoHooks, nullptr);
  ASSERT_EQ(Engine.FVideoHooks->Hooks.size(), 1u);
  EXPECT_EQ(ModuleVariable<int>(HOOK_COMPLETE, "TestHookLastArgumentCount"), 3);
  EXPECT_STREQ(&ModuleVariable<char>(HOOK_COMPLETE, "TestHookLastArguments"), (module + ";3;extra").c_str());

  const TVideoHook& hook = Engine.FVideoHooks->Hooks[0];
  ASSERT_NE(hook.Process, nullptr);
  uint8_t pixel = 10;
  uint8_t* data[4] = {&pixel};
  int linesize[4] = {1};
  // With 3 configured, the hook raises the single gray pixel from 10 to 13.
  hook.Process(hook.Context, data, linesize, AV_PIX_FMT_GRAY8, 1, 1, 0);
  EXPECT_EQ(pixel, 13);

  const int released = ModuleVariable<int>(HOOK_COMPLETE, "TestHookReleaseCount");
  Engine.FreeFileState();
  EXPECT_EQ(Engine.FVideoHooks, nullptr);
  EXPECT_EQ(ModuleVariable<int>(HOOK_COMPLETE, "TestHookReleaseCount"), released + 1);
  // The arguments Configure kept are still valid when Release reads them.
  EXPECT_STREQ(&ModuleVariable<char>(HOOK_COMPLETE, "TestHookReleasedArguments"), (module + ";3;extra").c_str());
}

TEST_F(FrameHookModule, BarSeparatesWordsWhenPresent) {
  const std::string module = HOOK_COMPLETE;
  // When the value holds a bar, only bars split it into words, so "2 two" stays one word.
  Engine.SetOption("vhook", module + "|2 two|x");
  EXPECT_EQ(ModuleVariable<int>(HOOK_COMPLETE, "TestHookLastArgumentCount"), 3);
  EXPECT_STREQ(&ModuleVariable<char>(HOOK_COMPLETE, "TestHookLastArguments"), (module + ";2 two;x").c_str());
}

// The value has 71 words, but only the first 64 reach Configure.
TEST_F(FrameHookModule, AtMost64WordsReachConfigure) {
  std::string value = HOOK_COMPLETE;
  for (int i = 0; i < 70; ++i) value += " 1";
  Engine.SetOption("vhook", value);
  EXPECT_EQ(ModuleVariable<int>(HOOK_COMPLETE, "TestHookLastArgumentCount"), 64);
}

TEST_F(FrameHookModule, HooksRunInTheOrderAdded) {
  ASSERT_EQ(Add(Engine.FVideoHooks, {HOOK_COMPLETE, "5"}), 0);
  ASSERT_EQ(Add(Engine.FVideoHooks, {HOOK_COMPLETE_ALIAS}), 0);  // the same module, loaded once
  ASSERT_EQ(Engine.FVideoHooks->Hooks.size(), 2u);
  uint8_t pixel = 0;
  uint8_t* data[4] = {&pixel};
  int linesize[4] = {1};
  // Both hooks run over the same pixel in list order; together they raise it from 0 to 6.
  for (const TVideoHook& hook : Engine.FVideoHooks->Hooks) hook.Process(hook.Context, data, linesize, 0, 1, 1, 0);
  EXPECT_EQ(pixel, 6);
  const int released = ModuleVariable<int>(HOOK_COMPLETE, "TestHookReleaseCount");
  // The release count grows by two, one per hook, although the module was loaded once.
  ReleaseVideoHooks(Engine.FVideoHooks);
  EXPECT_EQ(ModuleVariable<int>(HOOK_COMPLETE, "TestHookReleaseCount"), released + 2);
}

struct TFailureCase {
  std::vector<std::string> Words;
  int Result;
  std::string Message;  // logged at level error; empty: nothing logged
};

TEST_F(FrameHookModule, FailuresReturnTheirCodesAndLogTheirMessages) {
  const std::string complete = HOOK_COMPLETE;
  const std::string withoutProcess = HOOK_WITHOUT_PROCESS;
  const std::string withoutConfigure = HOOK_WITHOUT_CONFIGURE;
  // An empty word list returns -2 and logs nothing. A module lacking Process, or lacking Configure
  // while given arguments, returns -2. A Configure that refuses "fail" returns -22. In every case
  // the list stays null.
  const TFailureCase cases[] = {
      {{}, -2, ""},
      {{withoutProcess}, -2, "Failed to find Process entrypoint in " + withoutProcess + "\n"},
      {{withoutConfigure, "1"}, -2, "Failed to find Configure entrypoint in " + withoutConfigure + "\n"},
      {{complete, "fail"}, -22, "Failed to Configure " + complete + "\n"},
  };
  for (const TFailureCase& c : cases) {
    SCOPED_TRACE(c.Message);
    GLibraryLog.clear();
    TVideoHookList* list = nullptr;
    EXPECT_EQ(Add(list, c.Words), c.Result);
    EXPECT_EQ(list, nullptr);
    if (c.Message.empty()) {
      EXPECT_TRUE(GLibraryLog.empty());
    } else {
      EXPECT_TRUE(LibraryLogged(AV_LOG_ERROR, c.Message));
    }
  }
}

// A path that cannot be loaded returns -1 and logs one error line that contains the path and ends
// in a line feed.
TEST_F(FrameHookModule, MissingModuleLogsTheLoaderError) {
  TVideoHookList* list = nullptr;
  EXPECT_EQ(Add(list, {"/nonexistent/clipvane_hook.so"}), -1);
  EXPECT_EQ(list, nullptr);
  ASSERT_EQ(GLibraryLog.size(), 1u);
  EXPECT_EQ(GLibraryLog[0].first, AV_LOG_ERROR);
  EXPECT_NE(GLibraryLog[0].second.find("/nonexistent/clipvane_hook.so"), std::string::npos);
  EXPECT_EQ(GLibraryLog[0].second.back(), '\n');
}

// With no arguments, a module lacking Configure is added with a null context and a null Configure,
// and ReleaseVideoHooks then sets the list back to null.
TEST_F(FrameHookModule, ModuleWithoutConfigureServesWithoutArguments) {
  TVideoHookList* list = nullptr;
  ASSERT_EQ(Add(list, {HOOK_WITHOUT_CONFIGURE}), 0);
  ASSERT_EQ(list->Hooks.size(), 1u);
  EXPECT_EQ(list->Hooks[0].Context, nullptr);
  EXPECT_EQ(list->Hooks[0].Configure, nullptr);
  ReleaseVideoHooks(list);
  EXPECT_EQ(list, nullptr);
}

// A refusing Configure makes SetOption throw FFMpegException, whose text repeats the whole option
// value, and FUsingVHook stays false.
TEST_F(FrameHookModule, FailedConfigureFailsTheOption) {
  const std::string value = std::string(HOOK_COMPLETE) + " fail";
  try {
    Engine.SetOption("vhook", value);
    FAIL() << "no exception";
  } catch (const FFMpegException& error) {
    EXPECT_EQ(error.what(), "Failed to add video hook function: " + value);
  }
  EXPECT_FALSE(Engine.FUsingVHook);
}

}  // namespace
