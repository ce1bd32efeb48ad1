/*
 * Ties qreco into ROOT's class system; version 0 keeps it transient.
 */
#include "qreco.h"

ClassImp(qreco);
