// The training feature's start-up registration: the training tab's screen.
#pragma once

namespace dorv::platform::engine {
class ChannelMessenger;
}

namespace dorv::training {

void registerTraining();
// The engine's channels, which only the entry point is given (the "com.dorv.sk/training" channel).
void setTrainingChannelMessenger(platform::engine::ChannelMessenger* messenger);

}  // namespace dorv::training
