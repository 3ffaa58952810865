// The serial link to the tester card.
#pragma once

void CloseCardLink();
