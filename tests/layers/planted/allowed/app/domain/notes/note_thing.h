#pragma once
#include "domain/shared.h"
