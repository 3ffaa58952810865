#include "editors/editors_state.h"

void ResetEditorState() {}
