#include "windows/frm_browsedata.h"

#include "model/AssetGroup.h"

TfrmBrowseData::TfrmBrowseData(TAssetGroup& group, QWidget* parent) : QWidget(parent), FGroup(group)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Browse data"));
    resize(784, 512);
}
