// Reading "reference.xml" from the working directory.
#pragma once

#include <string>

#include "framework/Records.h"

typedef struct _xmlNode xmlNode;

bool LoadReference(ReferenceData& reference);
std::wstring GetAttributeValue(xmlNode* element, const char* name);
