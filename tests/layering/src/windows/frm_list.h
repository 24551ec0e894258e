#pragma once
#include <QListView>

#include "app/frm_main.h"
#include "import/window/frm_pick.h"
#include "widgets/Fonts.h"
#include "windows/ListModel.h"
