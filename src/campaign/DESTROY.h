#pragma once
// A six-page overlay shown over a frozen level; each page's control moves on to the next, and the last one
// lets the level run.
#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"

class DESTROY : public crown::Component {
    CROWN_COMPONENT(DESTROY)
public:
    crown::Ref<crown::Entity> image;
    crown::Ref<crown::Entity> image2;
    crown::Ref<crown::Entity> image3;
    crown::Ref<crown::Entity> image4;
    crown::Ref<crown::Entity> image5;
    crown::Ref<crown::Entity> image6;

    void start() override;

    void DestroyObject();
    void DestroyObject2();
    void DestroyObject3();
    void DestroyObject4();
    void DestroyObject5();
    void DestroyObject6();

private:
    void turnPage(crown::Ref<crown::Entity>& from, crown::Ref<crown::Entity>& to);
};
