#pragma once
// What to load with a state. The caller owns the lists and keeps them alive during the
// call; a null list means that nothing of that kind is asked for (for the model list: that
// every model of the meta data is loaded).

class WqIntArray;
class WqResultIDArray;

class WqStateSpec
{
public:
    WqStateSpec() = default;

    WqIntArray* m_pModelIds = nullptr;
    WqResultIDArray* m_pScalarResults = nullptr;   // (result id, section id); section -1: none
    WqResultIDArray* m_pVectorResults = nullptr;
    WqResultIDArray* m_pTensorResults = nullptr;
    WqResultIDArray* m_pElementResults = nullptr;
    WqIntArray* m_pDisplacementResults = nullptr;  // result ids
    WqIntArray* m_pTransformations = nullptr;      // transformation result ids
    WqIntArray* m_pVisibilityResults = nullptr;    // result ids
    WqIntArray* m_pSets = nullptr;                 // set ids to load with the state
};
