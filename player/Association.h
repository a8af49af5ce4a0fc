// Makes the running program the default player of ".swf" files. The keys go to the user's
// own half of the classes root (HKEY_CURRENT_USER\Software\Classes), which Windows merges
// into HKEY_CLASSES_ROOT and which an ordinary user may write.
#pragma once

#include <windows.h>

#include <string>

namespace vd {

// The four default values of the association: ".swf", the class, its icon and its open
// command, for the program at ExePath. Classes is an open key that receives them and
// ClassesName its name for messages. Stops at the first key that cannot be created or
// written and throws EVeldrinError naming it.
void WriteSWFAssociation(HKEY Classes, const std::wstring& ClassesName,
                         const std::wstring& ExePath);

// The user's classes key, relative to HKEY_CURRENT_USER.
inline constexpr const wchar_t* kUserClassesKey = L"Software\\Classes";

// The association for the running executable under HKEY_CURRENT_USER\ClassesKey (created
// when missing); the shell is then told that associations changed.
void AssociateSWF(const std::wstring& ClassesKey = kUserClassesKey);

}  // namespace vd
