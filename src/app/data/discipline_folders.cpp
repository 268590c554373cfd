#include "data/discipline_folders.h"
