#pragma once
// The writer API in one include: a program writes a Qelm file block by block with a File, its
// Databases and Cases, and the blocks.
#include "MorQelm/writer/Case.h"
#include "MorQelm/writer/Database.h"
#include "MorQelm/writer/File.h"
#include "MorQelm/writer/FileSettings.h"
#include "MorQelm/writer/blocks/Block.h"
#include "MorQelm/writer/blocks/Convert.h"
#include "MorQelm/writer/blocks/ElementBlock.h"
#include "MorQelm/writer/blocks/GeometryBlock.h"
#include "MorQelm/writer/blocks/GeometryInfoBlock.h"
#include "MorQelm/writer/blocks/NodeBlock.h"
#include "MorQelm/writer/blocks/ResultBlock.h"
#include "MorQelm/writer/blocks/ResultValuesBlock.h"
#include "MorQelm/writer/blocks/SetBlock.h"
#include "MorQelm/writer/blocks/StateInfoBlock.h"
