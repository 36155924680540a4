#pragma once
// Under node there is no window.localStorage; this stands one up on globalThis with the Storage
// methods the browser store calls, so the real store code runs against it.
#include <string>

namespace storage_test {

void InstallLocalStorage();
void RemoveLocalStorage();
// Makes every later setItem throw, as a full or disabled storage does.
void RefuseLocalStorageWrites(bool refuse);
void PutRaw(const std::string& key, const std::string& value);
// The raw stored text, or "<none>".
std::string GetRaw(const std::string& key);

}  // namespace storage_test
