// The glossary feature's start-up registration: the glossary page.
#pragma once

namespace dorv::glossary {

void registerGlossary();

}  // namespace dorv::glossary
