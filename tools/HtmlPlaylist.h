// The HTML playlist page: one line of fixed markup with the entry count and a link to the
// page itself, one line per entry, a closing line; ANSI code page, CR LF line ends.
#pragma once

#include <string>
#include <vector>

namespace kovalt {

// Line 1 before its replacements: "##" becomes the count, "\"#\"" the quoted page path.
extern const wchar_t* const HTMLPlaylistTemplate;

// & < > and " as entities, so a file name cannot open markup of its own.
std::wstring HTMLEscape(const std::wstring& Text);

// The page's text for the page path F and the entries' file names, lines joined by CR LF.
std::wstring BuildHTMLPlaylist(const std::wstring& F, const std::vector<std::wstring>& FileNames);

// Text in the ANSI code page; a character the code page cannot spell becomes a numeric
// character reference instead of a question mark.
std::string HTMLToAnsi(const std::wstring& Text);

}  // namespace kovalt
