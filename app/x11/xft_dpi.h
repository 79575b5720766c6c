// The desktop's dots per inch as the server's resource text (RESOURCE_MANAGER) names it in its Xft.dpi line.
// One pass over the text, no copy and no resource database, so a huge resource text costs no memory beyond
// itself. It does not read the text from the server; the window does.
#pragma once

#include <string_view>

namespace zifferon {

// The dpi of the last line "Xft.dpi: <number>" in resources, its fraction dropped (96.7 gives 96);
// the shell's DEFAULT_DPI when there is no such line, or when the last one's value is not a number from 1 to
// 9999.
int xftDpi(std::string_view resources);

}  // namespace zifferon
