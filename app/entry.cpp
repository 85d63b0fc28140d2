// The exported entry point of the application library, called once by the host's engine.
#include <QtGlobal>

#include "app/register_program.h"
#include "core/app/app_main.h"
#include "features/holddetect/register_holddetect.h"
#include "features/training/register_training.h"
#include "platform/engine/engine_api.h"

extern "C" Q_DECL_EXPORT int dorv_app_main(dorv::platform::engine::EngineContext* context) {
  if (!context) return 1;
  // The features' screens and backend parts join the route table and the backend registry before
  // the router and the embedded backend are made.
  dorv::app::registerProgram();
  // The hold detector calls the native side over the engine's channels, which only the entry
  // point is given.
  dorv::holddetect::setHoldDetectMessenger(&context->messenger());
  dorv::training::setTrainingChannelMessenger(&context->messenger());
  return dorv::core::appMain(*context);
}
