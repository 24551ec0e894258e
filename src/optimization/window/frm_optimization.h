#pragma once
#include <QWidget>

class TAssetGroup;
class TParameters;

// The optimisation window: the feasible-area chart with its simulation, and the results table.
class TfrmOptimization : public QWidget {
    Q_OBJECT
public:
    TfrmOptimization(TAssetGroup& group, TParameters& params, QWidget* parent = nullptr);

private:
    TAssetGroup& FGroup;
    TParameters& FParams;
};
