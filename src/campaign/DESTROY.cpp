/*
 * Steps through six overlay pages while time stands still. start() shows the first page, each
 * handler swaps its own page for the next, and the last one restarts time and removes the
 * component. The handlers do not check which page is showing, so they have to be called in page
 * order.
 */
#include "campaign/DESTROY.h"

#include "platform/core/world.h"

namespace {

// A page left unset is skipped, and the sequence still advances.
void setShown(const crown::Ref<crown::Entity>& page, bool shown) {
    if (page) page->setActive(shown);
}

}  // namespace

void DESTROY::declare(crown::ClassBuilder<DESTROY>& b) {
    b.field("image", &DESTROY::image)
        .field("image2", &DESTROY::image2)
        .field("image3", &DESTROY::image3)
        .field("image4", &DESTROY::image4)
        .field("image5", &DESTROY::image5)
        .field("image6", &DESTROY::image6)
        .method("DestroyObject", &DESTROY::DestroyObject)
        .method("DestroyObject2", &DESTROY::DestroyObject2)
        .method("DestroyObject3", &DESTROY::DestroyObject3)
        .method("DestroyObject4", &DESTROY::DestroyObject4)
        .method("DestroyObject5", &DESTROY::DestroyObject5)
        .method("DestroyObject6", &DESTROY::DestroyObject6);
}

void DESTROY::start() {
    setShown(image, true);
    for (const crown::Ref<crown::Entity>* page : {&image2, &image3, &image4, &image5, &image6}) setShown(*page, false);
    world().time.timeScale = 0;
}

void DESTROY::turnPage(crown::Ref<crown::Entity>& from, crown::Ref<crown::Entity>& to) {
    setShown(from, false);
    setShown(to, true);
    // Set again at each turn, so the level stays frozen even if something restored the time scale
    // since the last page.
    world().time.timeScale = 0;
}

void DESTROY::DestroyObject() {
    turnPage(image, image2);
}
void DESTROY::DestroyObject2() {
    turnPage(image2, image3);
}
void DESTROY::DestroyObject3() {
    turnPage(image3, image4);
}
void DESTROY::DestroyObject4() {
    turnPage(image4, image5);
}
void DESTROY::DestroyObject5() {
    turnPage(image5, image6);
}

void DESTROY::DestroyObject6() {
    setShown(image6, false);
    // Time resumes at normal speed, whatever the scale was before start().
    world().time.timeScale = 1;
    // Removes this component alone; its entity stays.
    world().destroyComponent(this);
}
