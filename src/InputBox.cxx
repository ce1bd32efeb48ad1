/*
 * Holds only the ClassImp line that ROOT uses for InputBox.
 */
#include "InputBox.h"

ClassImp(InputBox);
