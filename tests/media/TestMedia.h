// Everything a test needs to make, read and damage media files.
#pragma once

#include "ClipCatalogue.h"
#include "ClipProbe.h"
#include "ClipWriter.h"
#include "FileDamage.h"
#include "StreamWriter.h"
#include "TestPattern.h"
