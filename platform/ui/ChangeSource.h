#pragma once

namespace nimbrel::ui {

// Who changed a control's value. Only a change by the user sends the control's value-changed
// event; code that sets a value (restoring a saved choice, say) never triggers handlers.
enum class ChangeSource { Code, User };

}
