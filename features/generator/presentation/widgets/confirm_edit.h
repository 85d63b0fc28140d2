// The question asked before an existing template opens in the template editor: its changes apply to
// every route generated from it afterwards.
//
//   if (co_await confirmTemplateEdit(this)) router->push(editLocation);
#pragma once

#include "platform/async/task.h"

class QWidget;

namespace dorv::generator {

// True only when the user chose to edit; a dialog closed in any other way gives false.
platform::async::Task<bool> confirmTemplateEdit(QWidget* context);

}  // namespace dorv::generator
