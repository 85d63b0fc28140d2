// Puts the moderation feature into the program: the content menu behind ContentMenuButton
// (report, block) and the backend part of reports and blocks. Start-up calls it once.
#pragma once

namespace dorv::moderation {

void registerModeration();

}  // namespace dorv::moderation
