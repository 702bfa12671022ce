#pragma once

#include <string>

#include "core/settings/settings_store.h"

namespace kitbench::app {

// A failure text of the back end in the chosen language. The back end words its failures in
// Chinese; in English the known wordings are replaced piece by piece, and what they carry (paths,
// the system's error text, a name the user gave) stays as it is. Texts it does not know pass
// unchanged, and so does the stopped scan's text, which the page recognises by its words.
std::string failure_text(Language language, std::string text);

}  // namespace kitbench::app
