#include <windows.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "base/native.hpp"
#include "update/version_check.hpp"

namespace tarn::update {

namespace {

std::string systemMessage(DWORD code) {
  std::string text = std::system_category().message(static_cast<int>(code));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                           text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

// Closes a handle on every way out.
struct OwnedHandle {
  HANDLE h = nullptr;
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : h(handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }
  void reset() {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    h = nullptr;
  }
};

DWORD millisecondsOf(base::Duration d) {
  const base::Duration ms = d / base::kMillisecond;
  return static_cast<DWORD>(std::clamp<base::Duration>(ms, 0, 0x7FFFFFFF));
}

}  // namespace

base::Result<VersionRun> runVersion(const std::string& program, base::Duration limit) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle readEnd;
  OwnedHandle writeEnd;
  // A pipe large enough for any version text, so that the program never
  // waits on it while it is waited for.
  if (::CreatePipe(&readEnd.h, &writeEnd.h, &inheritable, 64 * 1024) == 0) {
    return base::fail("pipe: " + systemMessage(::GetLastError()));
  }
  ::SetHandleInformation(readEnd.h, HANDLE_FLAG_INHERIT, 0);
  OwnedHandle nul(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inheritable, OPEN_EXISTING, 0, nullptr));
  if (nul.h == INVALID_HANDLE_VALUE) return base::fail("NUL: " + systemMessage(::GetLastError()));

  // Only these two handles pass to the program, whatever else is inheritable.
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> listBuffer(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBuffer.data());
  if (::InitializeProcThreadAttributeList(list, 1, 0, &size) == 0) {
    return base::fail("attribute list: " + systemMessage(::GetLastError()));
  }
  HANDLE inherited[2] = {nul.h, writeEnd.h};
  if (::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                  sizeof inherited, nullptr, nullptr) == 0) {
    const DWORD err = ::GetLastError();
    ::DeleteProcThreadAttributeList(list);
    return base::fail("attribute list: " + systemMessage(err));
  }
  STARTUPINFOEXW start{};
  start.StartupInfo.cb = sizeof start;
  start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  start.StartupInfo.hStdInput = nul.h;
  start.StartupInfo.hStdOutput = writeEnd.h;
  start.StartupInfo.hStdError = nul.h;
  start.lpAttributeList = list;

  const std::wstring path = base::pathFromUtf8(program).wstring();
  // A Windows path holds no double quote, so quoting it is enough.
  std::wstring commandLine = L"\"" + path + L"\" version";
  PROCESS_INFORMATION info{};
  // No console of its own and none shared: the program cannot touch the
  // user's console (its code pages, its title) while it answers.
  const BOOL created = ::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW, nullptr,
                                        nullptr, &start.StartupInfo, &info);
  const DWORD createError = ::GetLastError();
  ::DeleteProcThreadAttributeList(list);
  writeEnd.reset();
  nul.reset();
  if (created == 0) return base::fail(systemMessage(createError));
  OwnedHandle process(info.hProcess);
  OwnedHandle thread(info.hThread);

  VersionRun run;
  if (::WaitForSingleObject(process.h, millisecondsOf(limit)) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.h, 1);
    ::WaitForSingleObject(process.h, 5000);
    run.end = VersionRun::End::timedOut;
    return run;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.h, &code);
  run.end = VersionRun::End::exited;
  run.code = static_cast<int>(code);
  // What it wrote waits in the pipe; only what is there is read, so that a
  // process it started and left holding the pipe cannot keep this waiting.
  char buf[4096];
  for (;;) {
    DWORD available = 0;
    if (::PeekNamedPipe(readEnd.h, nullptr, 0, nullptr, &available, nullptr) == 0 || available == 0) break;
    DWORD got = 0;
    const DWORD want = std::min<DWORD>(available, sizeof buf);
    if (::ReadFile(readEnd.h, buf, want, &got, nullptr) == 0 || got == 0) break;
    const std::size_t room = kVersionOutputLimit - std::min(kVersionOutputLimit, run.output.size());
    if (room == 0) break;
    run.output.append(buf, std::min<std::size_t>(room, got));
  }
  return run;
}

}  // namespace tarn::update
