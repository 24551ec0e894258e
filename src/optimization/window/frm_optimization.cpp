#include "optimization/window/frm_optimization.h"

#include "model/AssetGroup.h"
#include "model/Parameters.h"

TfrmOptimization::TfrmOptimization(TAssetGroup& group, TParameters& params, QWidget* parent)
    : QWidget(parent), FGroup(group), FParams(params)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Portfolio optimization"));
    resize(784, 495);
}
