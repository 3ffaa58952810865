// Program-wide state of the device editors.
#pragma once

void ResetEditorState();
