#pragma once

namespace dorv::invites {

// The meetups' backend part and their pages: the tab, a meetup's page and the editor.
void registerInvites();

}  // namespace dorv::invites
