#pragma once
#include "domain/flashcards/card.h"
