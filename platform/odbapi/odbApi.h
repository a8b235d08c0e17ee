#pragma once
// The output-database API in one include (see odbDatabase.h).
#include "platform/odbapi/odbDatabase.h"
#include "platform/odbapi/odbEnum.h"
#include "platform/odbapi/odbException.h"
#include "platform/odbapi/odbExtensions.h"
#include "platform/odbapi/odbModel.h"
#include "platform/odbapi/odbResults.h"
#include "platform/odbapi/odbSequence.h"
#include "platform/odbapi/odbString.h"
