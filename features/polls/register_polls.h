#pragma once

namespace dorv::polls {

// The polls' backend part (the cards are placed by the home screen).
void registerPolls();

}  // namespace dorv::polls
