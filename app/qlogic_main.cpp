// fchba-update-qlogic: the QLogic component.
#include "app/EntryPoint.h"
#include "vendors/qlogic/QLogicComponent.h"

int main(int argc, char** argv) {
  return EntryPoint<QLogicComp::CComponent>(argc, argv, "fchba-update-qlogic");
}
